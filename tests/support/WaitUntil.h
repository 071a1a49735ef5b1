#pragma once
// Waiting for a condition that another thread brings about (see WaitFor.h).

#include "WaitFor.h"

template <typename Predicate>
bool WaitUntil(Predicate predicate, std::source_location where = std::source_location::current())
{
    return TestSupport::WaitFor(predicate, TestSupport::PumpNothing, where);
}
