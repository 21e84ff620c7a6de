#pragma once

// Reading the benchmark programs' "--name value" options.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace bench {

// "--name value" pairs after the positional arguments. Options the program
// does not know are passed over; when one is given twice the last one counts.
class Options {
public:
    Options(int argc, char** argv, int first)
        : argc_(argc)
        , argv_(argv)
        , first_(first)
    {
    }

    // The value as std::atoi reads it, raised to `least`.
    int integer(const char* name, int fallback, int least = std::numeric_limits<int>::min()) const
    {
        const char* value = find(name);
        return value ? std::max(least, std::atoi(value)) : fallback;
    }

    // The value as std::atof reads it, raised to `least`.
    double real(const char* name, double fallback, double least = std::numeric_limits<double>::lowest()) const
    {
        const char* value = find(name);
        return value ? std::max(least, std::atof(value)) : fallback;
    }

    std::string text(const char* name, std::string fallback = {}) const
    {
        const char* value = find(name);
        return value ? std::string(value) : fallback;
    }

private:
    const char* find(const char* name) const
    {
        const char* value = nullptr;
        for (int i = first_; i + 1 < argc_; i += 2)
            if (std::strcmp(argv_[i], name) == 0)
                value = argv_[i + 1];
        return value;
    }

    int argc_;
    char** argv_;
    int first_;
};

} // namespace bench
