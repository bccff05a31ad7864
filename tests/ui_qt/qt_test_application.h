// One QApplication for a whole Qt test program, made before its first test
// and gone after its last; each test's QtApplication uses it.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace qttest {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[12] = "qt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace qttest
