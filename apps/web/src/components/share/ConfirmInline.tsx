import { useT } from '@ombrail/i18n/react';
import { Alert, Button } from '@ombrail/ui';

export interface ConfirmInlineProps {
  question: string;
  confirmLabel: string;
  onConfirm(): void;
  onCancel(): void;
}

/** A confirmation asked in place, inside the dialog, rather than in a second dialog over it. */
export function ConfirmInline({ question, confirmLabel, onConfirm, onCancel }: ConfirmInlineProps) {
  const t = useT();
  return (
    <Alert
      tone="warning"
      icon="triangle-alert"
      action={
        <div className="om-row" style={{ gap: 8, marginTop: 8 }}>
          <Button variant="secondary" size="sm" onClick={onCancel}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" size="sm" onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      }
    >
      {question}
    </Alert>
  );
}
