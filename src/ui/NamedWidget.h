#pragma once

#include <QWidget>

namespace zelmora {

// A new child widget under its objectName, the name that tests and the text tables find it by.
template <typename Widget>
Widget* NewNamed(const char* objectName, QWidget* parent)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(objectName);
    return widget;
}

} // namespace zelmora
