// Zero-filled state records for driving built-in callbacks directly, as a node's state array holds them.
#pragma once

#include <cstddef>
#include <vector>

// n records back to back, as for the elements of one array; the free callback, if given,
// runs on every record at destruction like the node's release.
template <class T>
class records {
public:
    explicit records(int n, void (*free_cb)(void*) = nullptr)
        : raw((n * sizeof(T) + sizeof(double) - 1) / sizeof(double), 0.0), n(n), free_cb(free_cb)
    {
    }
    ~records()
    {
        if (free_cb)
            for (int e = 0; e < n; ++e)
                free_cb((*this)[e]);
    }
    records(const records&) = delete;
    records& operator=(const records&) = delete;

    // Doubles keep the records 8-byte aligned.
    T* operator[](int e) { return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(raw.data()) + e * sizeof(T)); }

private:
    std::vector<double> raw;
    int n;
    void (*free_cb)(void*);
};

// A single record.
template <class T>
class record : public records<T> {
public:
    explicit record(void (*free_cb)(void*) = nullptr) : records<T>(1, free_cb) {}
    T* get() { return (*this)[0]; }
    T* operator->() { return get(); }
};
