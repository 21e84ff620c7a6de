#pragma once

namespace platform {

// The threads one prediction splits its operators over, shared by every
// model of the process. Matrix products also use the BLAS's own threads
// (platform::blas::setThreadCount), set apart from these.
int modelThreadCount();

// Sets modelThreadCount() for the predictions that start afterwards. Throws
// std::invalid_argument for a count below 1.
void setModelThreadCount(int count);

} // namespace platform
