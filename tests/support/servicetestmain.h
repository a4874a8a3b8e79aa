#pragma once
// The main() of a test of the service's code (its SNMP endpoints, its core, its file tests): the
// application object is the service's own, so the test runs on the event dispatcher the service
// runs on (Qt's poll() dispatcher, not GLib's), however it is started.

#include "platform/service/serviceapp.h"

#include <QTest>

#define TAVREL_SERVICE_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const auto app = tavrel::makeServiceApplication(argc, argv);                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
