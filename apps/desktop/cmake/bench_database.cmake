# Benchmark of the batch command against raw SQLite; scripts/bench.sh runs it.
add_executable(bench_database bench/database_bench.cpp)
target_link_libraries(bench_database PRIVATE ombrail_services)
