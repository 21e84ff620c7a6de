#include "Platform/ML/ModelThreads.h"

#include <ATen/Parallel.h>

#include <stdexcept>
#include <string>

namespace platform {

int modelThreadCount()
{
    return at::get_num_threads();
}

void setModelThreadCount(int count)
{
    if (count < 1)
        throw std::invalid_argument("A model needs at least one thread, not " + std::to_string(count));
    at::set_num_threads(count);
}

} // namespace platform
