// Vectors of +1 and -1 packed one bit a cell, and the distances between
// them by bit counts: the overlap of two such vectors of N cells is N less
// twice the cells in which they differ.
#pragma once

#include <cstdint>

// Packs count cells of vector into (count + 63) / 64 words, +1 as a set bit
// (cell i at bit i % 64 of word i / 64); returns false where a cell is
// neither +1 nor -1.
bool bitsPack(const int* vector, int count, std::uint64_t* words);

// Returns the number of bits in which the first words words of a and b
// differ.
int bitsDiffering(const std::uint64_t* a, const std::uint64_t* b, int words);
