#include "lib/ui/TaskWaitForm.h"

#include "lib/ProgressPort.h"
#include "platform/base/App.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace qs::lib {

TfmWait::TfmWait()
{
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    layout->addWidget(m_caption);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
}

TfmWait::~TfmWait() = default;

bool TfmWait::Visible() const { return isVisible(); }

void TfmWait::SetCaption(const std::string& text)
{
    m_caption->setText(QString::fromStdString(text));
    m_caption->repaint();
}

void TfmWait::SetMax(int max) { m_bar->setMaximum(std::max(max, m_bar->minimum())); }

void TfmWait::SetPosition(int position)
{
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
}

void TfmWait::StepIt() { m_bar->setValue(BarStepIt(m_bar->value(), 1, m_bar->minimum(), m_bar->maximum())); }

TfmWait& InstallTaskWaitForm()
{
    auto form = std::make_unique<TfmWait>();
    TfmWait& ref = *form;
    App::Instance().Install<lib::IWaitWindow>(std::move(form));
    return ref;
}

}  // namespace qs::lib
