// CPalvex: the object behind an engine handle. It joins the link (CEngineBase) with the
// engine's documents and carries the operations behind the exports.
#ifndef PALVEX_ENGINE_PALVEX_ENGINE_H
#define PALVEX_ENGINE_PALVEX_ENGINE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "json/json_parser.h"
#include "link/engine_base.h"

/// The engine's interface, the type of the engine handle. Hosts reach it only through the
/// exports, never through its table, so only the order of its operations is fixed. The
/// numbers below count the destructor as one slot: 0 the destructor, 1 RegisterCallback
/// and 2 UnregisterCallback from IEngineBase, then these. GCC and Clang give the virtual
/// destructor two table entries (complete and deleting), so in their table each
/// operation sits one entry further on (GetJOSNParser is entry 4 in g++'s class dump).
class IPalvex : public IEngineBase {
 public:
  virtual int32_t GetJOSNParser(uint32_t documentKind, IJSONParser** parser) = 0;  // 3
  virtual int32_t Load(uint8_t extended) = 0;                                      // 4
  virtual void Unload() = 0;                                                       // 5
  virtual bool IsLoad() = 0;                                                       // 6
  virtual int32_t GetCommand(uint8_t kind, uint8_t parameter, const void* data,    // 7
                             uint32_t dataLength, uint8_t* buffer, uint32_t* size) = 0;
  virtual int32_t ModeIn() = 0;                                        // 8
  virtual int32_t ModeOut() = 0;                                       // 9
  virtual int32_t SetDeviceInfo(uint32_t documentKind) = 0;            // 10
  virtual int32_t GetValueLength(const char* key, uint32_t keyLength,  // 11
                                 uint32_t* length) = 0;
  virtual int32_t GetValue(const char* key, uint32_t keyLength, char* buffer,  // 12
                           uint32_t bufferSize) = 0;
  virtual int32_t SetValue(const char* key, uint32_t keyLength, const char* value,  // 13
                           uint32_t valueLength, uint32_t documentKind) = 0;
  virtual int32_t SetBlockData(const char* name1, uint32_t name1Length,  // 14
                               const char* name2, uint32_t name2Length, const uint8_t* blockData,
                               uint32_t blockDataLength, uint32_t timeout) = 0;
  virtual int32_t GetBlockData(const char* name1, uint32_t name1Length,  // 15
                               const char* name2, uint32_t name2Length, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* dataLength, uint8_t raw) = 0;
  virtual int32_t DeleteBlockData(const char* name1, uint32_t name1Length,  // 16
                                  const char* name2, uint32_t name2Length) = 0;
  virtual int32_t GetBlockDataInfo(IJSONParser** info) = 0;  // 17
};

class CPalvex final : public IPalvex, public CEngineBase {
 public:
  CPalvex(IPort* port, std::shared_ptr<IClock> clock);
  ~CPalvex() override;

  // One implementation answers through both IEngineBase interfaces.
  int32_t RegisterCallback(PalvexCallback callback, void* context) override;
  int32_t UnregisterCallback() override;

  int32_t GetJOSNParser(uint32_t documentKind, IJSONParser** parser) override;
  int32_t Load(uint8_t extended) override;
  void Unload() override;
  bool IsLoad() override;
  int32_t GetCommand(uint8_t kind, uint8_t parameter, const void* data, uint32_t dataLength,
                     uint8_t* buffer, uint32_t* size) override;
  int32_t ModeIn() override;
  int32_t ModeOut() override;
  int32_t SetDeviceInfo(uint32_t documentKind) override;
  int32_t GetValueLength(const char* key, uint32_t keyLength, uint32_t* length) override;
  int32_t GetValue(const char* key, uint32_t keyLength, char* buffer, uint32_t bufferSize) override;
  int32_t SetValue(const char* key, uint32_t keyLength, const char* value, uint32_t valueLength,
                   uint32_t documentKind) override;
  int32_t SetBlockData(const char* name1, uint32_t name1Length, const char* name2,
                       uint32_t name2Length, const uint8_t* blockData, uint32_t blockDataLength,
                       uint32_t timeout) override;
  int32_t GetBlockData(const char* name1, uint32_t name1Length, const char* name2,
                       uint32_t name2Length, uint8_t* buffer, uint32_t bufferSize,
                       uint32_t* dataLength, uint8_t raw) override;
  int32_t DeleteBlockData(const char* name1, uint32_t name1Length, const char* name2,
                          uint32_t name2Length) override;
  int32_t GetBlockDataInfo(IJSONParser** info) override;

 private:
  // Load's parts: the exchange after BeginTransfer (reset, entry, request, document) and
  // its end (exit command, EndTransfer), which runs on every way out.
  // `document` is the previous device document, which the new one is read into.
  int32_t ReadDeviceInfo(uint8_t extended, CJSONParser& document);
  void EndExchange();

  // Members are destroyed in reverse: scratch, block information, change documents,
  // device documents, then the CEngineBase part.
  std::vector<CJSONParser> deviceDocuments;
  std::vector<CJSONParser> changeDocuments;
  CJSONParser blockInfoDocument;
  CJSONParser scratchDocument;
};

#endif  // PALVEX_ENGINE_PALVEX_ENGINE_H
