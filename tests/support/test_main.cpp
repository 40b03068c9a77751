/*
 * Entry point for the tests: uses the offscreen Qt platform and the build-time source folder
 * unless the environment already sets them. It creates the application before GoogleTest parses
 * its arguments, then runs every test.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("PILVONEX_SOURCE_DIR").isEmpty())
        qputenv("PILVONEX_SOURCE_DIR", PILVONEX_SOURCE_DIR);
    widgets::Application app(argc, argv); // errors escaping a handler reach the default message
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
