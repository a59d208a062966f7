#pragma once

class QWidget;

// A thin grey line between the sections of a sample list.
QWidget* sampleDivider();
// A vertical scroll area over `content`, drawn on its parent's background.
QWidget* sampleScroll(QWidget* content);
