# Backup speed against the sqlite3 tool's own VACUUM INTO; run by scripts/bench.sh.
add_executable(bench_backup bench/bench_backup.cpp)
target_link_libraries(bench_backup PRIVATE ombrail_services)
