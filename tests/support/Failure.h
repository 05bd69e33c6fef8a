// The message of the RsString an action throws, or "<no failure>".
#pragma once

#include <functional>
#include <string>

#include "core/RsString.h"

namespace korvel_test {

inline std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "<no failure>";
}

} // namespace korvel_test
