/*
 * Plays scripted answers back to a port's caller and records what was asked. Read, Write and the
 * status calls each take at most one step from the front of their own queue and append one record,
 * so the record keeps call order across slots. Read and Write move the shared virtual clock on,
 * and the end of a Write sets the point from which gated Read steps are timed.
 */
#include "support/fake_port.h"

#include <algorithm>
#include <cstring>

// The second initialiser reads the clock member, which is declared earlier and so already set; the
// parameter has been moved from by then.
FakePort::FakePort(std::shared_ptr<VirtualClock> virtualClock)
    : clock(std::move(virtualClock)), lastWriteAtMs(clock->Elapsed()) {}

FakePort& FakePort::QueueRead(ReadStep step) {
  reads.push_back(std::move(step));
  return *this;
}

FakePort& FakePort::QueueWrite(WriteStep step) {
  writes.push_back(step);
  return *this;
}

FakePort& FakePort::QueueStatus(Slot slot, uint32_t status) {
  statuses[static_cast<size_t>(slot)].push_back(status);
  return *this;
}

std::vector<FakePort::Call> FakePort::CallsTo(Slot slot) const {
  std::vector<Call> selected;
  for (const Call& call : calls) {
    if (call.slot == slot) selected.push_back(call);
  }
  return selected;
}

size_t FakePort::CountOf(Slot slot) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [slot](const Call& c) { return c.slot == slot; }));
}

void* FakePort::DeletingDestructor(uint32_t) {
  // Recorded so that a test can show the library never calls it; the port lives on.
  Call call(Slot::DeletingDestructor);
  call.atMs = Now();
  calls.push_back(call);
  return nullptr;
}

uint32_t FakePort::Read(uint8_t* buffer, uint32_t size, uint32_t* count, uint32_t timeoutMs) {
  Call call(Slot::Read);
  call.atMs = Now();
  call.size = size;
  call.countOnEntry = *count;
  call.timeoutMs = timeoutMs;
  call.bufferZeroed = std::all_of(buffer, buffer + size, [](uint8_t b) { return b == 0; });
  clock->Advance(readAdvanceMs);

  // Gated steps are measured from the latest Write, across the clock's wrap.
  const bool ready = !reads.empty() && (!reads.front().afterWriteMs ||
                                        Now() - lastWriteAtMs >= *reads.front().afterWriteMs);
  // Only the front step is examined, so a gated one also holds back those queued behind it. With a
  // Write that ended at 1000 and a gate of 300, a Read ending at 1299 leaves the step queued and
  // one ending at 1300 delivers it.
  if (!ready) {
    *count = 0;
    call.status = PALVEX_PORT_TIMEOUT;
  } else {
    ReadStep step = std::move(reads.front());
    reads.pop_front();
    // A step longer than the buffer loses its tail: 10 bytes into a size of 4 copy 4, yet the
    // count reported is 10 unless the step sets its own.
    const size_t copied = std::min<size_t>(step.bytes.Size(), size);
    if (copied != 0) std::memcpy(buffer, step.bytes.Data(), copied);
    call.bytes = ByteBuffer(step.bytes.Data(), copied);
    *count = step.count.value_or(static_cast<uint32_t>(step.bytes.Size()));
    call.status = step.status;
  }
  call.reported = *count;
  calls.push_back(std::move(call));
  // The local record was moved from above, so the status is read from the stored one.
  return calls.back().status;
}

uint32_t FakePort::Write(const uint8_t* bytes, uint32_t count, uint32_t* written,
                         uint32_t timeoutMs) {
  Call call(Slot::Write);
  call.atMs = Now();
  call.size = count;
  call.countOnEntry = *written;
  call.timeoutMs = timeoutMs;
  call.bytes = ByteBuffer(bytes, count);

  WriteStep step;
  if (!writes.empty()) {
    step = writes.front();
    writes.pop_front();
  }
  clock->Advance(step.lastingMs);
  lastWriteAtMs = Now();
  const uint32_t taken = step.taken.value_or(count);
  // Capped at what the caller supplied, since a scripted count may exceed it: 9 taken of 4 given
  // appends 4 and reports 9.
  writtenBytes.Append(bytes, std::min(taken, count));
  *written = taken;
  call.reported = taken;
  call.status = step.status;
  calls.push_back(std::move(call));
  return step.status;
}

uint32_t FakePort::PrepareSend() { return StatusCall(Slot::PrepareSend); }
uint32_t FakePort::BeginTransfer() { return StatusCall(Slot::BeginTransfer); }
uint32_t FakePort::EndTransfer() { return StatusCall(Slot::EndTransfer); }

uint32_t FakePort::StatusCall(Slot slot) {
  std::deque<uint32_t>& queue = statuses[static_cast<size_t>(slot)];
  Call call(slot);
  call.atMs = Now();
  if (!queue.empty()) {
    call.status = queue.front();
    queue.pop_front();
  }
  calls.push_back(call);
  return call.status;
}
