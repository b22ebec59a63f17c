// Growable row-major matrix on the run-time library heap, shared by the engine and the program.
#pragma once

#include <cstdlib>
#include <cstring>
#include <cstddef>

#include "engine/xerr.h"

// The block comes from realloc and goes back with free, so either library may grow or
// free a matrix that the other one made. Instantiated for float (run results) and
// double (integration work storage).
template <class T>
class matrix {
public:
    matrix() = default;
    ~matrix() { std::free(data); }
    matrix(const matrix& other);
    matrix& operator=(const matrix& other);
    matrix(matrix&& other) noexcept;
    matrix& operator=(matrix&& other) noexcept;

    // Drops the block; rows and columns as given, then storage for that many rows.
    void resize(int nrows, int ncolumns);
    // Makes room for at least n rows; never shrinks. Throws xerr when n cannot be had.
    void reserve(int n);
    // Storage for exactly n rows; false (nothing changed) when the heap refuses.
    bool realloc(int n);
    // Grows the storage for appending, doubling while the heap allows.
    void expand();

    T* row(int r) { return data + static_cast<std::ptrdiff_t>(r) * columns; }
    const T* row(int r) const { return data + static_cast<std::ptrdiff_t>(r) * columns; }

    // ORDER MATRIX: the layout inside IntegrationRecord, checked by the asserts in engine/plugin.h.
    T* data = nullptr;     // row r at data + r * columns; null without a block
    int allocated = 0;     // rows for which storage exists
    int rows = 0;          // rows in use; advanced by whoever appends
    int columns = 0;       // elements per row
    int max_rows = 0x7FFFFFFF;

private:
    void set_max_rows();
    void drop_block();
};

template <class T>
matrix<T>::matrix(const matrix& other) : rows(other.rows), columns(other.columns), max_rows(other.max_rows)
{
    if (other.rows > 0 && other.columns > 0) {
        std::size_t bytes = static_cast<std::size_t>(other.rows) * other.columns * sizeof(T);
        data = static_cast<T*>(std::malloc(bytes));
        if (!data)
            throw xerr("matrix::reserve out of memory");
        std::memcpy(data, other.data, bytes);
    }
    allocated = other.rows > 0 ? other.rows : 0;
}

template <class T>
matrix<T>& matrix<T>::operator=(const matrix& other)
{
    if (this != &other) {
        matrix copy(other);
        *this = static_cast<matrix&&>(copy);
    }
    return *this;
}

template <class T>
matrix<T>::matrix(matrix&& other) noexcept
    : data(other.data), allocated(other.allocated), rows(other.rows), columns(other.columns),
      max_rows(other.max_rows)
{
    other.data = nullptr;
    other.allocated = 0;
    other.rows = 0;
}

template <class T>
matrix<T>& matrix<T>::operator=(matrix&& other) noexcept
{
    if (this != &other) {
        std::free(data);
        data = other.data;
        allocated = other.allocated;
        rows = other.rows;
        columns = other.columns;
        max_rows = other.max_rows;
        other.data = nullptr;
        other.allocated = 0;
        other.rows = 0;
    }
    return *this;
}

template <class T>
void matrix<T>::set_max_rows()
{
    // 64-bit arithmetic: columns * element size may exceed the int range.
    if (columns >= 1)
        max_rows = static_cast<int>(0x7FFFFFFFLL / (static_cast<long long>(columns) * sizeof(T)));
    else
        max_rows = 0x7FFFFFFF;
}

template <class T>
void matrix<T>::drop_block()
{
    std::free(data);
    data = nullptr;
}

template <class T>
void matrix<T>::resize(int nrows, int ncolumns)
{
    drop_block();
    allocated = 0;
    rows = nrows;
    columns = ncolumns;
    set_max_rows();
    try {
        reserve(nrows);
    } catch (...) {
        rows = 0;  // no rows in use without their storage
        throw;
    }
}

template <class T>
void matrix<T>::reserve(int n)
{
    if (n <= allocated)
        return;
    if (n > max_rows)
        throw xerr("matrix::realloc too many rows");
    if (n < 1 || columns < 1) {
        drop_block();
    } else {
        void* p = std::realloc(data, static_cast<std::size_t>(n) * columns * sizeof(T));
        if (!p)
            throw xerr("matrix::reserve out of memory");
        data = static_cast<T*>(p);
    }
    allocated = n;
}

template <class T>
bool matrix<T>::realloc(int n)
{
    if (n > max_rows)
        throw xerr("matrix::realloc too many rows");
    if (n < 0)
        n = 0;
    if (n >= 1 && columns >= 1) {
        void* p = std::realloc(data, static_cast<std::size_t>(n) * columns * sizeof(T));
        if (!p)
            return false;
        data = static_cast<T*>(p);
    } else {
        drop_block();
    }
    allocated = n;
    // Rows beyond the new storage are gone; an append must not write past the block.
    if (rows > n)
        rows = n;
    return true;
}

template <class T>
void matrix<T>::expand()
{
    long long increment = allocated > 1 ? allocated : 1;
    long long wanted = allocated + increment;
    for (;;) {
        if (wanted > max_rows)
            throw xerr("matrix::realloc too many rows");
        if (columns < 1) {
            drop_block();
            allocated = static_cast<int>(wanted);
            return;
        }
        void* p = std::realloc(data, static_cast<std::size_t>(wanted) * columns * sizeof(T));
        if (p) {
            data = static_cast<T*>(p);
            allocated = static_cast<int>(wanted);
            return;
        }
        increment /= 2;
        if (increment == 0)
            throw xerr("matrix::expand out of memory");
        wanted = allocated + increment;
    }
}
