// A witness of the end of a subject: what the subject answers to be when it announces it.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace subjecttest
{
// What ENDWITNESS notes for a subject that is a bare GRPSUBJECT when it announces its end: asked what
// it is, it would call a pure virtual function.
constexpr int32_t BARESUBJECT = -1;

// Notes, for every subject that announces its end, the subject type it answers then.
class ENDWITNESS : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code != GRPMSG_DESTROYED || !subject)
      return true;
    // The type is asked only of what still is more than the base, or the witness itself would abort.
    types.push_back(typeid(*subject) == typeid(GRPSUBJECT) ? BARESUBJECT : subject->GetSubjectType());
    return true;
  }
  std::vector<int32_t> types;
};

// Deletes the subject with a witness watching; true when it announced its end once, still answering
// the subject type given.
inline ::testing::AssertionResult EndsAs(GRPSUBJECT* subject, int32_t type)
{
  ENDWITNESS witness;
  subject->AddObserver(&witness);
  delete subject;
  if (witness.types.size() == 1 && witness.types[0] == type)
    return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "announced its end as";
  for (int32_t announced : witness.types)
    failure << " " << (announced == BARESUBJECT ? "a bare subject" : "type " + std::to_string(announced));
  return failure << ", not as type " << type;
}
} // namespace subjecttest
