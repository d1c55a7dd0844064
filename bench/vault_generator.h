#pragma once

#include <QString>

// Benchmark vaults built from a fixed seed, so that every run on every
// machine searches the same bytes and timings compare like with like.

// How many notes of the bench vault hold the rare token, in some casing.
inline constexpr int rare_token_notes = 7;

// `note_count` Markdown notes of 1-8 KB in mixed Spanish and English, spread
// over the root and three folder levels below it (10 x 5 x 4 folders).
// "Quetzalcoatl" is planted in exactly `rare_token_notes` notes (fewer if the
// vault is smaller); "proyecto" is in most notes. Throws std::runtime_error
// when a file cannot be written.
void generate_bench_vault(const QString &root, int note_count = 10000);

// `note_count` small notes in the one folder `folder`, for timing a listing.
void generate_flat_folder(const QString &folder, int note_count);
