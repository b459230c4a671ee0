/*
 * Prints log messages to standard output, flushing after each one.
 */
#include "framework/base/ConsoleLogger.h"

#include <iostream>

void ConsoleLogger::logMessage(const juce::String& message) { std::cout << message.toStdString() << std::endl; }
