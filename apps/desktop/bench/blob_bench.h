// Large values (a research PDF) written and read through the command host,
// the command in process and raw SQLite; prints each figure beside raw SQLite's.
#pragma once

#include <filesystem>

void bench_blob_values(const std::filesystem::path& host_binary, const std::filesystem::path& dir);
