#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <utility>

// Frees value in a later turn of the event loop of context's thread, or with context if that goes
// first: a store's worth of small blocks takes milliseconds to free, which the turn that let go of
// it (one that lists rows and paints them) cannot spare.
template <typename T> void releaseLater(QObject* context, T value)
{
    auto held = std::make_shared<T>(std::move(value));
    QTimer::singleShot(0, context, [held]() mutable { held.reset(); });
}
