// The reasons the executor's safe points answer to, and the stop request
// that ends every run of script code.

#include <Engine/Bytecode/SafePoint.h>

std::atomic<uint8> SafePoint::Attention(0);
std::atomic<const char*> SafePoint::Reason(nullptr);

static_assert(std::atomic<uint8>::is_always_lock_free, "the attention byte is set from signal handlers");
static_assert(std::atomic<const char*>::is_always_lock_free, "the stop reason is set from signal handlers");

void SafePoint::RequestStop(const char* reason) {
    // The reason first: whoever sees the bit finds it.
    Reason.store(reason, std::memory_order_release);
    Raise(STOP);
}

const char* SafePoint::StopReason() {
    return StopRequested() ? Reason.load(std::memory_order_acquire) : nullptr;
}

void SafePoint::ClearStop() {
    Lower(STOP);
    Reason.store(nullptr, std::memory_order_release);
}
