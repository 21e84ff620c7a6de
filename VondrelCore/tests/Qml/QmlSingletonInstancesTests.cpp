/*
 * Checks that each QML engine finds the C++ object provided for it, by exact type and without
 * handing its ownership to QML.
 */
#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vondrel;

TEST(QmlSingletonInstances, EachEngineGetsTheObjectProvidedForItUntilTheObjectGoes)
{
    vondrel::testsupport::application<QGuiApplication>();
    QQmlEngine engine, other;
    auto first = std::make_unique<QTimer>();
    QTimer second;
    QmlSingletonInstances::provide(engine, *first);
    QmlSingletonInstances::provide(other, second);

    EXPECT_EQ(QmlSingletonInstances::instance<QTimer>(&engine), first.get());
    EXPECT_EQ(QmlSingletonInstances::instance<QTimer>(&other), &second);
    EXPECT_EQ(QmlSingletonInstances::instance<QObject>(&engine), nullptr) << "kept by the type provided for";
    EXPECT_EQ(QQmlEngine::objectOwnership(first.get()), QQmlEngine::CppOwnership) << "QML never deletes it";

    // Deleting the object must clear its engine's entry, so that a later lookup gives null instead
    // of a dangling pointer; the other engine's entry stays.
    first.reset();
    EXPECT_EQ(QmlSingletonInstances::instance<QTimer>(&engine), nullptr);
    EXPECT_EQ(QmlSingletonInstances::instance<QTimer>(&other), &second);
}
