#pragma once

// The selection toolbar as PaddleWordsPresenter would drive it. The toolbar in
// use works without a presenter, so the presenter calls nothing here yet.
class PaddleWordsView
{
};
