// The groups of rows; each registers its benchmarks.
#ifndef PALVEX_BENCH_ROWS_H
#define PALVEX_BENCH_ROWS_H

namespace bench {

void RegisterLoadRows();
void RegisterValueRows();
void RegisterDocumentRows();
void RegisterDeviceInfoRows();
void RegisterBlockRows();
void RegisterParserRows();
void RegisterCommandRows();
void RegisterWallRows();

}  // namespace bench

#endif  // PALVEX_BENCH_ROWS_H
