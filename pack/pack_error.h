// How a malformed data pack ends the load: one message naming the stream and the fault.
#pragma once

#include <cstdint>
#include <string>

// The stream a fault is not tied to (the size table, the header arithmetic).
constexpr uint32_t PACK_NO_STREAM = 0xFFFFFFFFu;

// Shows the message and ends the process with exit code 1 (unless a test handler is set).
[[noreturn]] void pack_fail(uint32_t stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A handler receives the full message text; it must not return (tests and the fuzzer
// throw from it). nullptr restores the message box and exit.
using PackFailureHandler = void (*)(const std::string& message);
void set_pack_failure_handler(PackFailureHandler handler);
