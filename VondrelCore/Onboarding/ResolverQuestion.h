#pragma once

#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vondrel {

// How the onboarding flows ask their blocking permission resolvers: the
// question runs on a worker of `tasks`; its answer is published, and then
// `finished` called, on the GUI thread, unless `context` is gone by then.
// Answers are published in the order they arrive, so of overlapping
// questions the last answer wins. Without a resolver only `finished` runs.
template <typename Resolver, typename Answer>
void askResolver(BackgroundTasks& tasks, QObject* context, const char* name, std::shared_ptr<Resolver> resolver,
    std::function<Answer(Resolver&)> question, std::function<void(Answer)> publish, std::function<void()> finished)
{
    if (!resolver) {
        if (finished)
            runOnMainThread(context, std::move(finished));
        return;
    }
    tasks.start(name,
        [context, resolver = std::move(resolver), question = std::move(question), publish = std::move(publish),
            finished = std::move(finished)] {
            Answer answer = question(*resolver);
            runOnMainThread(context, [publish, finished, answer] {
                publish(answer);
                if (finished)
                    finished();
            });
        });
}

} // namespace vondrel
