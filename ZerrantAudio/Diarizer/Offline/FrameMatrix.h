#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zerrant {

// One window's frames × columns (powerset classes or speaker slots) of
// Float, row-major in one block. Copies share the block, so a chunk and the
// whole-recording output hold the same memory; the values never change once
// made.
class FrameMatrix {
public:
    FrameMatrix() = default;
    // `values` holds frames × columns values.
    FrameMatrix(int64_t frames, int64_t columns, std::vector<float> values);
    static FrameMatrix zeros(int64_t frames, int64_t columns);

    int64_t frames() const { return frames_; }
    int64_t columns() const { return columns_; }
    bool empty() const { return frames_ == 0 || columns_ == 0; }

    float at(int64_t frame, int64_t column) const { return (*values_)[static_cast<size_t>(frame * columns_ + column)]; }
    std::span<const float> row(int64_t frame) const
    {
        return {values_->data() + frame * columns_, static_cast<size_t>(columns_)};
    }
    std::span<const float> values() const
    {
        return values_ ? std::span<const float>(*values_) : std::span<const float>();
    }

    // Same shape and values (not the same block).
    friend bool operator==(const FrameMatrix& a, const FrameMatrix& b);

private:
    int64_t frames_ = 0;
    int64_t columns_ = 0;
    std::shared_ptr<const std::vector<float>> values_;
};

} // namespace zerrant
