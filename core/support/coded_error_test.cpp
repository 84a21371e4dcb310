#include "support/coded_error.hpp"

#include <gtest/gtest.h>

namespace velmar::support {
namespace {

TEST(CodedError, DisplayPutsCodeBeforeFirstColon) {
  EXPECT_EQ(CodedError::make("shape", "").display(), "shape: ");
  auto e = CodedError::make("shape", "A numeric series is required.").in_context("rsi");
  EXPECT_EQ(e.code, "shape");
  EXPECT_EQ(e.message, "rsi: A numeric series is required.");
  EXPECT_EQ(e.display(), "shape: rsi: A numeric series is required.");
  EXPECT_EQ(e.display().substr(0, e.display().find(':')), "shape");
}

TEST(CodedError, OuterContextComesFirst) {
  auto e = CodedError::make("missing_input", "source").in_context("step").in_context("node");
  EXPECT_EQ(e.message, "node: step: source");
}

TEST(CodedError, ConstructorsAgree) {
  EXPECT_EQ(CodedError::make("a", "b"), CodedError::make_owned("a", std::string("b")));
}

Result<int> half(int v) {
  if (v % 2) return fail("parameter", "odd");
  return v / 2;
}
Result<int> quarter(int v) {
  VELMAR_TRY(int h, half(v));
  VELMAR_TRY(int q, half(h));
  return q;
}

TEST(CodedError, TryPropagatesFirstFailure) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error().message, "odd");
}

}  // namespace
}  // namespace velmar::support
