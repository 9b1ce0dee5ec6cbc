// The windows that ask for one pattern of a test (ITest::PatternForm), one group sharing one
// behaviour: the caller sets Test and AsString, calls Init, shows the window modally and, after
// OK (Result 1), reads AsString. OK asks the test's ValidatePattern; an invalid pattern shows the
// test's own message and keeps the window open with the text unchanged.
//  * FormTestString: plain text (user agent, user name, file, server name).
//  * FormTestUrl: a URL path (URL, entry page, exit page), with the automatic "*" and the URL
//    picker.
//  * FormPatternReferrer: a referrer URL, the same automatic "*" (one setting shared with
//    FormTestUrl) and the URL picker.
//  * FormPatternDirectory: a directory, offered as the levels of a picked page's path.
//  * FormPatternQueryParam: a query-string parameter, offered from a picked page's query.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "analyser/ui/filters/test_form_base.h"

class ClsUrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class FormPatternBase : public TestPatternForm {
    Q_OBJECT

public:
    // The pattern: the entry's text, untrimmed.
    [[nodiscard]] std::string AsString() const override;
    // Puts the text into the entry with the caret at its end.
    void SetAsString(std::string_view text) override;

    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButBrowseUrl() const { return but_browse_; }

protected:
    struct Behaviour {
        const char* object_name;
        bool trim_before_check;   // the entry is trimmed before ValidatePattern
        bool help_topic_with_id;  // the help topic is the window's name and the test's Id
        bool browses;             // has the "Pick with Browser..." button
    };
    FormPatternBase(const Behaviour& behaviour, QWidget* parent);

    [[nodiscard]] virtual QString EntryText() const = 0;
    virtual void SetEntryText(const QString& text) = 0;
    [[nodiscard]] virtual QWidget* Entry() const = 0;
    // Runs after a valid OK, before the window closes.
    virtual void AfterValidOk() {}
    // The picker's start address and what a picked page does to the entry.
    [[nodiscard]] virtual std::string BrowseStartUrl() const { return {}; }
    virtual void UsePickedUrl(const ClsUrl& /*url*/) {}

    // "Test Pattern: " and the test's title with capital initials.
    void SetCaptionFromTest();
    // The closing buttons (and the browse button) in the window's layout.
    void FinishLayout(QLayout* body);

    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    QPushButton* but_browse_ = nullptr;

private:
    void OnOk();
    void OnBrowse();
    void OnHelp() const;

    Behaviour behaviour_;
};

// A line-edit entry ("EditMain").
class FormLinePattern : public FormPatternBase {
    Q_OBJECT

public:
    [[nodiscard]] QLineEdit* EditMain() const { return edit_main_; }

protected:
    FormLinePattern(const Behaviour& behaviour, QWidget* parent);
    [[nodiscard]] QString EntryText() const override;
    void SetEntryText(const QString& text) override;
    [[nodiscard]] QWidget* Entry() const override;

    QLineEdit* edit_main_;
};

// An editable drop-down entry ("EditMain") that a picked page fills.
class FormListPattern : public FormPatternBase {
    Q_OBJECT

public:
    [[nodiscard]] QComboBox* EditMain() const { return edit_main_; }

protected:
    FormListPattern(const Behaviour& behaviour, QWidget* parent);
    [[nodiscard]] QString EntryText() const override;
    void SetEntryText(const QString& text) override;
    [[nodiscard]] QWidget* Entry() const override;

    QComboBox* edit_main_;
};

class FormTestString final : public FormLinePattern {
    Q_OBJECT

public:
    explicit FormTestString(QWidget* parent = nullptr);
    // Caption, prompt by test kind, and the wildcard hint when the kind takes wildcards.
    void Init() override;
    [[nodiscard]] QLabel* LabEditMain() const { return lab_edit_main_; }
    [[nodiscard]] QLabel* LabWildcards() const { return lab_wildcards_; }

private:
    QLabel* lab_edit_main_;
    QLabel* lab_wildcards_;
};

// The check box "Automatically append an *" of the two URL windows. Its state is the per-user
// value "CheckAutoAppend" ("1" or "0"; missing counts as checked), written at every change.
class AutoAppendChoice {
public:
    static constexpr std::string_view kValueName = "CheckAutoAppend";
    explicit AutoAppendChoice(QWidget* parent);
    [[nodiscard]] QCheckBox* Box() const { return box_; }
    // With the box checked: the trimmed text, followed by "*" unless it ends with one. Else the
    // text unchanged.
    [[nodiscard]] QString Apply(const QString& text) const;

private:
    QCheckBox* box_;
};

// FormTestUrl and FormPatternReferrer: a URL entry with the automatic "*" and the picker.
class FormUrlPattern : public FormLinePattern {
    Q_OBJECT

public:
    void Init() override;
    [[nodiscard]] QCheckBox* CheckAutoAppend() const { return auto_append_.Box(); }

protected:
    FormUrlPattern(const Behaviour& behaviour, const QString& prompt, QWidget* parent);
    void AfterValidOk() override;
    // The entry's trimmed text without one trailing "*".
    [[nodiscard]] std::string BrowseStartUrl() const override;

    AutoAppendChoice auto_append_;
};

class FormTestUrl final : public FormUrlPattern {
    Q_OBJECT

public:
    explicit FormTestUrl(QWidget* parent = nullptr);

protected:
    // The picked page as a path of the open web site (the full address for another host).
    void UsePickedUrl(const ClsUrl& url) override;
};

class FormPatternReferrer final : public FormUrlPattern {
    Q_OBJECT

public:
    explicit FormPatternReferrer(QWidget* parent = nullptr);

protected:
    // The picked page's full address.
    void UsePickedUrl(const ClsUrl& url) override;
};

class FormPatternDirectory final : public FormListPattern {
    Q_OBJECT

public:
    explicit FormPatternDirectory(QWidget* parent = nullptr);
    void Init() override {}
    // Offers every directory level of the path ("/", "/a/", "/a/b/" for "/a/b/c.htm?x").
    void FillDirectoryLevels(std::string_view path);

protected:
    [[nodiscard]] std::string BrowseStartUrl() const override;
    void UsePickedUrl(const ClsUrl& url) override;
};

class FormPatternQueryParam final : public FormListPattern {
    Q_OBJECT

public:
    explicit FormPatternQueryParam(QWidget* parent = nullptr);
    void Init() override {}
    // Offers every "&"-separated piece of the path's query, empty pieces included.
    void FillParameters(std::string_view path);

protected:
    void UsePickedUrl(const ClsUrl& url) override;
};
