# Benchmark of the database commands against raw SQLite; scripts/bench.sh runs it.
add_executable(bench_database bench/database_bench.cpp bench/blob_bench.cpp)
target_link_libraries(bench_database PRIVATE ombrail_services)
# Its large values go through the command host built beside it.
add_dependencies(bench_database ombrail-command-host)
