#pragma once

class QWidget;

// A thin grey line between the sections of a sample list.
QWidget* sampleDivider();
