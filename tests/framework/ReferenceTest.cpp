/*
 * Checks how counted references keep an object alive and how a nameable object takes its name. A
 * static counter raised by the destructor shows when the last reference lets go, so each reference
 * test sets it to zero first.
 */
#include <gtest/gtest.h>

#include "framework/Nameable.h"
#include "framework/ReferenceCounted.h"

namespace {

struct Counted : krv::ReferenceCounted {
  static inline int deleted = 0;
  ~Counted() override { ++deleted; }
};

TEST(Reference, CopiedTwiceDestroyedThreeTimesDeletesOnce) {
  Counted::deleted = 0;
  {
    krv::Reference<Counted> a(new Counted);
    {
      krv::Reference<Counted> b(a);
      // a, b and c now share one object; the count of 3 falls back to 1 when the inner scope ends.
      krv::Reference<Counted> c = b;
      EXPECT_EQ(a->ReferenceCount(), 3);
    }
    EXPECT_EQ(Counted::deleted, 0);
    a = a;  // self-assignment keeps it alive
    EXPECT_EQ(a->ReferenceCount(), 1);
  }
  EXPECT_EQ(Counted::deleted, 1);
}

TEST(Reference, AssignmentTakesNewBeforeDroppingOld) {
  Counted::deleted = 0;
  krv::Reference<Counted> a(new Counted);
  krv::Reference<Counted> b(new Counted);
  // The object a held loses its only reference and is deleted, while b's object gains a second
  // one.
  a = b;
  EXPECT_EQ(Counted::deleted, 1);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->ReferenceCount(), 2);
  krv::Reference<Counted> none;
  a = none;
  // The shared object goes only now, after both of its references have been given up.
  b = nullptr;
  EXPECT_EQ(Counted::deleted, 2);
}

struct Renamed : krv::Nameable {
  int calls = 0;
  // Overriding this overload hides the char form, which the using declaration below brings back;
  // calls then shows that the char form ends up in this override.
  void SetName(std::string n) override {
    ++calls;
    krv::Nameable::SetName(std::move(n));
  }
  using krv::Nameable::SetName;
};

TEST(Nameable, CharFormForwardsAndNullClears) {
  Renamed r;
  r.SetName("abc");
  EXPECT_EQ(r.GetName(), "abc");
  EXPECT_EQ(r.calls, 1);
  r.SetName(static_cast<const char*>(nullptr));
  EXPECT_EQ(r.GetName(), "");
  krv::Nameable other("x");
  static_cast<krv::Nameable&>(r) = other;
  EXPECT_EQ(r.GetName(), "x");
}

}  // namespace
