import { useT } from '@ombrail/i18n/react';
import { Button } from '../../base/actions';

export interface RecoveryPhraseProps {
  words: readonly string[];
  /** Reports the phrase: the words joined by single spaces. */
  onCopy?: (phrase: string) => void;
  onDownload?: (phrase: string) => void;
}

export function RecoveryPhrase({ words, onCopy, onDownload }: RecoveryPhraseProps) {
  const t = useT();
  const phrase = words.join(' ');
  // The style sheet numbers the entries from 1.
  const list = (
    <ol className="om-phrase">
      {words.map((word, index) => (
        <li key={index}>{word}</li>
      ))}
    </ol>
  );
  if (onCopy === undefined && onDownload === undefined) return list;
  return (
    <div className="om-stack">
      {list}
      <div className="om-row">
        {onCopy !== undefined && (
          <Button variant="secondary" size="sm" icon="copy" onClick={() => onCopy(phrase)}>
            {t('ui.recoveryPhrase.copy')}
          </Button>
        )}
        {onDownload !== undefined && (
          <Button variant="secondary" size="sm" icon="download" onClick={() => onDownload(phrase)}>
            {t('ui.recoveryPhrase.download')}
          </Button>
        )}
      </div>
    </div>
  );
}
