#pragma once

namespace zelmora {

// A new control under its objectName, by which the language pass and the
// tests find it: Named(new QLineEdit, "spSkinEdit5").
template <typename Control>
Control* Named(Control* control, const char* objectName)
{
    control->setObjectName(objectName);
    return control;
}

} // namespace zelmora
