// Test support: standard type names for a bare script, and an expression
// reader that feeds the expression builder in source order the way the
// compiler does, so tests can be written as text.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/variant.h"
#include "script/expression.h"
#include "script/script.h"

namespace sqtest {

// Integer, Boolean, Extended, Double, Char, String, Variant, Array, and the
// __StringHelper / __ArrayHelper items designators use.
void AddStandardTypes(sq::TsqScript& script);

// Builds an expression from VuredeVizivo-like text: numbers, strings, names
// with calls (f(a, b)), members (a.b), indexes (a[1]), set constructors
// ([1, 3..5]), brackets and the operators. Compile errors of designators
// escape as TsqCompileError; the type check position goes to `failPos`.
std::unique_ptr<sq::TsqExpression> Build(sq::TsqScript& script, std::string_view text,
                                         std::string* failPos = nullptr);

// Build and evaluate; a failed type check raises "Incompatible types at <pos>".
core::Variant Eval(sq::TsqScript& script, std::string_view text);

// Runs `fn` on a thread with a stack of `bytes` and waits for it: what must
// hold within the stack a worker thread has is tried there.
template <typename Fn>
void RunOnStack(size_t bytes, Fn fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<Fn*>(arg))();
    return nullptr;
  };
  const int created = pthread_create(&thread, &attr, body, &fn);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(created, 0);
  pthread_join(thread, nullptr);
}

}  // namespace sqtest
