// Reads typed values off a fuzzer's byte string; past its end every value
// is zero, so a target never reads outside the input.
#ifndef GK_FUZZ_INPUT_HPP
#define GK_FUZZ_INPUT_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gkfuzz {

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        T v{};
        if (size_ - pos_ >= sizeof(T)) {
            std::memcpy(&v, data_ + pos_, sizeof(T));
            pos_ += sizeof(T);
        } else {
            pos_ = size_;
        }
        return v;
    }
    bool empty() const { return pos_ >= size_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace gkfuzz

#endif  // GK_FUZZ_INPUT_HPP
