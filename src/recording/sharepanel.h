#pragma once

class QWidget;

// The panels that come and go over the share screen (the converting view, the uploads' forms,
// progress and results). Each coming and going is traced under the panel's name: it is what the
// stage driver and the tests see of them.
namespace sharepanel {

void show(QWidget* panel);
// Hides a panel that is up; one already hidden (or gone) is left as it is.
void hide(QWidget* panel);
// Takes a panel away for good: hidden now, deleted once the events for it are handled.
void close(QWidget* panel);

} // namespace sharepanel
