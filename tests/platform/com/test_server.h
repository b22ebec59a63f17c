// The test server's class: an object that keeps one number in its storage.
#pragma once

#include "platform/com/comole.h"

inline constexpr CLSID CLSID_TestCounter = {0x21C27B7A, 0x7B75, 0x4C2F, {0x9F, 0x41, 0xF6, 0xE6, 0xCC, 0xF9, 0xAF, 0xCC}};

// Reads and sets the number: a custom interface of the test class.
struct ITestCounter : IUnknown {
    virtual int Get() = 0;
    virtual void Set(int value) = 0;

protected:
    ~ITestCounter() = default;
};
inline constexpr IID IID_ITestCounter = {0x5A1E0B42, 0x31C7, 0x4E0D, {0x8B, 0x2A, 0x6E, 0x10, 0x93, 0x4C, 0x77, 0x01}};

// The stream that holds the number, and the format and user type the object writes.
inline constexpr OLECHAR kTestCounterStream[] = u"N";
inline constexpr char kTestCounterFormat[] = "Velmora.TestCounter";
inline constexpr OLECHAR kTestCounterUserType[] = u"Test Counter";
