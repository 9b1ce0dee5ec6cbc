// The bases of the filter test windows. Both follow the contract of filter_host.h: the caller
// sets Test, calls Init, shows the window modally (ShowModal) and reads Result, 1 after OK and
// 2 after Cancel; a pattern window (TestPatternForm) also carries the one pattern in AsString.
#pragma once

#include "analyser/filters/filter_host.h"
#include "analyser/widgets/modal_form.h"

template <typename Contract>
class TestFormOf : public ModalForm, public Contract {
public:
    using ModalForm::ModalForm;
    void SetTest(ITest* test) override { test_ = test; }
    int ShowModal() override { return ModalForm::ShowModal(); }
    [[nodiscard]] int Result() const override { return ModalForm::Result(); }
    [[nodiscard]] ITest* Test() const { return test_; }

protected:
    ITest* test_ = nullptr;
};

// A window that edits a whole test.
using TestEditForm = TestFormOf<ITestForm>;
// A window that edits one pattern of a test.
using TestPatternForm = TestFormOf<ITestPatternForm>;
