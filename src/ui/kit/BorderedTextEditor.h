#pragma once

#include "ui/kit/CardFrame.h"

class QPlainTextEdit;

// A multi-line plain-text editor with no background of its own inside a thin rounded border in
// the quaternary colour.
class BorderedTextEditor : public CardFrame {
    Q_OBJECT

public:
    explicit BorderedTextEditor(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }

private:
    QPlainTextEdit* m_editor;
};
