#pragma once

#include "test_support.h"

#include <app/utils/errors.h>

#include <QString>

namespace TestSupport {

// The text of the error `task` fails with; empty when it completes.
template <typename T> QString failureText(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

} // namespace TestSupport
