#pragma once
#include "tests/support/business_db.h"

#include <QString>
#include <gtest/gtest.h>

// The suite of fixture Base once per backend, with
// INSTANTIATE_TEST_SUITE_P(Backends, Suite, allDbBackends(), dbBackendName).
// Base takes the backend in its constructor and keeps its program folder as `folder`; where the
// backend is not there (no PostgreSQL for this run) the instance skips. A suite that adds to
// SetUp calls this one first and returns when IsSkipped().
template <class Base>
class OnBothBackends : public Base, public ::testing::WithParamInterface<DbBackend> {
  protected:
    OnBothBackends() : Base(GetParam()) {}
    void SetUp() override {
        Base::SetUp();
        if (const QString why = this->folder.unavailableText(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
};
