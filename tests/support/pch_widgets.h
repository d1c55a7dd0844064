// Headers every widget test pulls in, compiled once per build.
#pragma once

#include "support/pch_core.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>
