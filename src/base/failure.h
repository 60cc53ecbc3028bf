// The one way a run that cannot go on ends, and the storage it runs on.
//
// Whatever fails (storage that cannot be had, a file that cannot be
// written, a host's request to stop) throws one RunFailure that says what
// failed and, where the system gave one, why. Nothing beneath a program's
// main decides how the run ends: pat2d's and the tools' mains turn the
// failure into their one line and exit status, the page and the Python
// module into their own errors. All storage comes zero-filled through
// progAlloc and is held by owning handles, so that a failure at any point
// leaves nothing behind and frees nothing twice. This folder uses no other.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

// Why a run could not go on.
enum class RunCause {
    failed,       // something failed: a file, a plan refused, ...
    memory,       // storage could not be had
    interrupted,  // a host's poll asked the run to stop; nothing failed
};

// What a run that cannot go on throws: one line that says what failed.
class RunFailure : public std::runtime_error {
public:
    // what: the line, without a program's name.
    explicit RunFailure(const std::string& what, RunCause cause = RunCause::failed)
        : std::runtime_error(what), cause_(cause) {}

    RunCause cause() const { return cause_; }

    // Whether a host's poll stopped the run.
    bool interrupted() const { return cause_ == RunCause::interrupted; }

private:
    RunCause cause_;
};

// Throws a RunFailure whose line is what and, when error is not 0, the
// system's words for it: "cannot write r.txt: No space left on device".
[[noreturn]] void progFail(const std::string& what, int error);

// Returns the line for storage that a library's own allocation could not
// have (std::bad_alloc): "cannot allocate storage: Cannot allocate memory".
std::string progMemoryLine();

// Returns zero-filled storage for count items of size bytes; throws a
// RunFailure naming what ("cannot allocate the weights: ...") when none can
// be had.
void* progAlloc(std::size_t count, std::size_t size, const char* what);

// Zero-filled storage for items of T from progAlloc, freed when the handle
// goes or is given other storage. It reads as a plain pointer, so that the
// loops index and offset it as they would one.
template <typename T>
class Owned {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as a pointer reads

    // Frees what the handle held, then gives it count zero-filled items;
    // throws as progAlloc does, leaving the handle empty.
    void give(std::size_t count, const char* what) {
        cells_.reset();
        cells_.reset(static_cast<T*>(progAlloc(count, sizeof(T), what)));
    }

    // Frees what the handle held.
    void free() { cells_.reset(); }

    T* get() const { return cells_.get(); }
    operator T*() const { return cells_.get(); }  // NOLINT(google-explicit-constructor)

private:
    struct Release {
        void operator()(T* cells) const { std::free(cells); }
    };
    std::unique_ptr<T, Release> cells_;
};

// A table of rows, each row obtained by itself, as zero-filled storage:
// owns the table and every row it was given.
template <typename T>
class OwnedRows {
public:
    OwnedRows() = default;
    OwnedRows(const OwnedRows&) = delete;
    OwnedRows& operator=(const OwnedRows&) = delete;
    OwnedRows(OwnedRows&& other) noexcept : table_(std::move(other.table_)), rows_(other.rows_) {
        other.rows_ = 0;
    }
    OwnedRows& operator=(OwnedRows&& other) noexcept {
        if (this != &other) {
            free();
            table_ = std::move(other.table_);
            rows_ = other.rows_;
            other.rows_ = 0;
        }
        return *this;
    }
    ~OwnedRows() { free(); }

    // Frees what the handle held, then gives it a table of rows rows, each
    // of columns zero-filled items, the table first and then the rows in
    // order; throws as progAlloc does, having freed what it had given.
    void give(std::size_t rows, std::size_t columns, const char* whatTable, const char* whatRow) {
        free();
        table_.give(rows, whatTable);
        rows_ = rows;
        try {
            for (std::size_t i = 0; i < rows; ++i) {
                table_[i] = static_cast<T*>(progAlloc(columns, sizeof(T), whatRow));
            }
        } catch (...) {  // a row that cannot be had: the handle keeps none
            free();
            throw;
        }
    }

    // Frees every row given and the table.
    void free() {
        for (std::size_t i = 0; table_ != nullptr && i < rows_; ++i) {
            std::free(table_[i]);  // rows not yet given are null
        }
        table_.free();
        rows_ = 0;
    }

    operator T**() const { return table_; }  // NOLINT(google-explicit-constructor)

private:
    Owned<T*> table_;
    std::size_t rows_ = 0;
};
