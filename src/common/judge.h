// Judging a network state against the stored pictures: distance, overlap,
// energy and what a settled state is. Shared by the tools that look at runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/arith.h"
#include "pat2d.h"

constexpr int presentationCount = 2 * pictureCount;  // pat2d's run: clean 0..5, then noisy 0..5

// What a state is, compared with the stored pictures.
enum class JudgeKind { stored, inverse, spurious };

struct Verdict {
    JudgeKind kind;
    int picture;   // the stored picture it equals, inverts, or lies nearest to
    bool inverse;  // spurious only: nearest to the inverse of that picture
    int distance;  // spurious only: cells that differ from that picture (or its inverse)
};

// Where a recall of picture p ended, in the terms a sweep counts.
enum class JudgeOutcome { restored, inverse, other, spurious };

// Returns the stored picture p as encoded in the record's inputStd, which
// must be filled.
const int* judgePicture(const NeuroElement* element, int p);

// Returns the number of cells in which two bipolar vectors of count cells differ.
int judgeDistance(const int* a, const int* b, int count = cellCount);

// Returns the sum over i of a(i) * b(i), for vectors of count cells: count
// times the overlap of a and b.
int judgeOverlap(const int* a, const int* b, int count = cellCount);

// The stored pictures packed one bit a cell, set for +1, and a state packed
// the same way: two vectors of +1 and -1 differ in popcount(a xor b) cells,
// 64 cells a word, and their sum of products is count less twice that.
struct JudgeBits {
    // [pictureCount * stride] the pictures: the record's own pictureBits where
    // training kept them, else own's; null when a picture holds another
    // value than +1 and -1.
    const std::uint64_t* pictures = nullptr;
    std::vector<std::uint64_t> own;    // the pictures packed here where the record keeps none
    std::vector<std::uint64_t> state;  // [stride] the state judgePackState packed
    int pictureCount = 0;              // K
    int stride = 0;                    // words a vector
    int count = 0;                     // cells a vector
};

// Makes bits hold the record's choice.patternCount pictures of inputStd,
// which must be encoded, in bits: those that Hebb's training kept, or packed
// here; leaves bits->pictures null where one is not bipolar. The record's
// must outlive bits' use, unchanged.
void judgePack(JudgeBits* bits, const NeuroElement* element);

// Packs state (bits->count cells) into bits->state; returns false, when the
// pictures could not be packed or a cell of state is neither +1 nor -1,
// and then the plain functions above must judge.
bool judgePackState(JudgeBits* bits, const int* state);

// Returns judgeDistance of the packed state and picture p.
int judgePackedDistance(const JudgeBits& bits, int p);

// Returns judgeVerdict of the packed state against the K packed pictures.
Verdict judgePackedVerdict(const JudgeBits& bits, int own = -1);

// Returns the number of presentations in the record's run: choice.patternCount
// clean, then as many noisy.
int judgePresentations(const NeuroElement* element);

// Returns what state is against the record's choice.patternCount stored
// pictures of inputStd, which must be encoded; an exact match wins over any spurious nearness, and
// picture own (the one presented, if not -1) over any other picture that the
// state equals or inverts, since pictures may be stored twice.
Verdict judgeVerdict(const NeuroElement* element, const int* state, int own = -1);

// Returns whether state is nearer stored picture own than any other stored
// picture and any picture's inverse, own's included: its overlap with own is
// above 0 and above the size of its overlap with every other picture. A state
// at a temperature is seldom exactly a picture; this is what it kept of one.
bool judgeNearestOwn(const NeuroElement* element, const int* state, int own);

// Returns judgeNearestOwn of the packed state.
bool judgePackedNearestOwn(const JudgeBits& bits, int own);

// Returns how a recall of picture p that gave the verdict v ended.
JudgeOutcome judgeOutcome(const Verdict& v, int p);

// Returns the energy of state under the weights of element:
// -1/2 * sum over i, j of w(i, j) * s(i) * s(j).
long long judgeEnergy(const NeuroElement* element, const int* state);

// Returns the words for a verdict: "picture 2 itself", "the inverse of
// picture 4", "a spurious state, 12 cells from picture 1".
std::string judgeVerdictText(const Verdict& v);

// Returns the words for where a recall at a temperature ended, from its
// verdict v on a network of count neurons: the stored picture, or picture's
// inverse, nearest the state and the overlap with it, (N - 2 d) / N for the
// d cells in which they differ: "ended nearest picture 2, overlap 0.936",
// "ended nearest the inverse of picture 4, overlap 1.000".
std::string judgeNearestText(const Verdict& v, int count);

// Returns the label of presentation n: "clean 0" to "clean K-1", then
// "noisy 0" to "noisy K-1", for K = the record's choice.patternCount.
std::string judgeLabel(const NeuroElement* element, int n);

// Returns an energy as processEnergy gives it, scale (energyScale) of its
// units making one:
// "-32834", or "-123.456789" for a rule that counts in millionths.
std::string judgeEnergyText(Energy energy, int scale);

// Returns "1 cell" or "<n> cells".
std::string judgeCells(int n);
