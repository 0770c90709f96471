// The call frame every exported geokern routine follows.
//
//   int16_t MAunitvc(StatusWord *st, const Point3 *v, Point3 *u) {
//       Frame f(st);                      // stores MASUCC; name from the caller
//       ...
//       if (len == 0.0) return f.set(MAZDIV).exactly_success();
//       ...
//       return f.exactly_success();
//   }
//
// Each exit (one of the result rules below) traces the status through
// BSdbgrc exactly once when bit 0 is clear, with the routine's export name,
// and forms the boolean result. Informational codes have bit 0 set and are
// never traced. Use one exit per return statement; a debug build aborts
// when a frame is left without one.
//
// Sharing the word with a callee: a callee given f.word() stores MASUCC on
// its own entry, so whatever the word held before the call is gone once it
// returns, and its code (success, informational or failure) is now the
// routine's own. A routine that accepts an informational code of a callee
// and goes on calls reset() before its next step; one that must keep an
// earlier code across a call hands the callee a private word instead.
#ifndef GEOKERN_FRAME_FRAME_HPP
#define GEOKERN_FRAME_FRAME_HPP

#include <cstdint>
#include <initializer_list>

#include "geokern/status.h"
#include "splinecore/splinecore.h"

namespace geokern::detail {

constexpr bool status_ok(StatusWord code) noexcept { return (code & 1u) != 0u; }

class Frame {
public:
    // Stores MASUCC in the caller's word. The trace name is the enclosing
    // function's own name, which for an exported routine is its export name.
    // A helper that forms the exit of the routines calling it takes the name
    // the same way, as a last parameter `const char *name =
    // __builtin_FUNCTION()` handed on here, so no name is ever typed.
    explicit Frame(StatusWord *st, const char *name = __builtin_FUNCTION()) noexcept : st_(st), name_(name) {
        *st_ = MASUCC;
    }
#ifndef NDEBUG
    ~Frame() {
        if (!exited_) __builtin_trap();  // a return that bypassed every result rule
    }
#endif

    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    // The word the routine hands to callees that share its status.
    StatusWord *word() const noexcept { return st_; }
    StatusWord code() const noexcept { return *st_; }
    // True while the status has bit 0 set (success or informational).
    bool ok() const noexcept { return status_ok(*st_); }
    bool succeeded() const noexcept { return *st_ == MASUCC; }

    // Stores a code of the routine's own, informational or failure; chain an
    // exit to leave at once (`return f.set(MAZDIV).exactly_success();`).
    Frame &set(StatusWord code) noexcept {
        *st_ = code;
        return *this;
    }
    // Resets the word to success, for routines that accept a callee's code.
    void reset() noexcept { *st_ = MASUCC; }

    // ---- result rules; each traces once when bit 0 is clear ----

    // Always-true: 1 whatever the word holds.
    [[nodiscard]] int16_t always_true() const noexcept {
        trace();
        return 1;
    }
    // Exactly-success: true only when the word is MASUCC.
    [[nodiscard]] int16_t exactly_success() const noexcept {
        trace();
        return *st_ == MASUCC ? 1 : 0;
    }
    // Success-or-listed: true for MASUCC and the listed informational codes.
    [[nodiscard]] int16_t success_or(std::initializer_list<StatusWord> accepted) const noexcept {
        trace();
        if (*st_ == MASUCC) return 1;
        for (StatusWord c : accepted) {
            if (*st_ == c) return 1;
        }
        return 0;
    }
    // Success-bit: bit 0 of the word.
    [[nodiscard]] int16_t success_bit() const noexcept {
        trace();
        return ok() ? 1 : 0;
    }
    // Not-MAFAIL: true unless the word is MAFAIL.
    [[nodiscard]] int16_t not_mafail() const noexcept {
        trace();
        return *st_ == MAFAIL ? 0 : 1;
    }
    // Own-flag: the routine's own success flag.
    [[nodiscard]] int16_t own_flag(bool flag) const noexcept {
        trace();
        return flag ? 1 : 0;
    }
    // Double: the function value; the word carries the outcome.
    [[nodiscard]] double value(double v) const noexcept {
        trace();
        return v;
    }

private:
    void trace() const noexcept {
#ifndef NDEBUG
        exited_ = true;
#endif
        if (!status_ok(*st_)) {
            (void)BSdbgrc(*st_, name_);
        }
    }

    StatusWord *st_;
    const char *name_;
#ifndef NDEBUG
    mutable bool exited_ = false;
#endif
};

}  // namespace geokern::detail

#endif  // GEOKERN_FRAME_FRAME_HPP
