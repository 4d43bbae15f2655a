// palvex_bench: what palvex costs beside its floors. See bench/README.md.
#include <benchmark/benchmark.h>

#include "bench/rows.h"

int main(int argc, char** argv) {
  bench::RegisterLoadRows();
  bench::RegisterValueRows();
  bench::RegisterDocumentRows();
  bench::RegisterDeviceInfoRows();
  bench::RegisterBlockRows();
  bench::RegisterParserRows();
  bench::RegisterCommandRows();
  bench::RegisterWallRows();
  // The rows must be registered before RunSpecifiedBenchmarks, which picks among them by the flags
  // read here. An unrecognized argument ends the program with 1 before a row runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
