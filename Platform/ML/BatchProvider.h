#pragma once

#include "Platform/ML/FeatureProvider.h"

#include <cstdint>

namespace platform {

// An ordered list of feature providers: the inputs or results of a batch.
class BatchProvider {
public:
    virtual ~BatchProvider() = default;
    virtual int64_t count() const = 0;
    virtual const FeatureProvider& features(int64_t index) const = 0;
};

} // namespace platform
