#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

// The targets of every link in a rich-text document, in order.
inline QStringList documentAnchors(const QTextDocument &document)
{
    QStringList anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().charFormat().anchorHref();
        }
    }
    return anchors;
}
