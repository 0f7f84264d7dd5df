import { useState } from 'react';
import {
  CommentsPanel,
  ConflictCompare,
  ConflictStrategyPicker,
  DeviceRow,
  DiffView,
  EncryptionPicker,
  NotificationBell,
  NotificationItem,
  PublicCommentCard,
  RecoveryPhrase,
  RevisionList,
  VersionList,
  type CommentItem,
  type DiffSegment,
} from '../../src';

const WORDS = ['lune', 'sel', 'pont', 'ardoise', 'cygne', 'forge', 'ivoire', 'marée'];
const BLOCKS: DiffSegment[][] = [
  [['La nuit '], ['tombait', 'del'], ['était tombée', 'add'], [' sur le port, et les grues se taisaient une à une.']],
  [['Elle relut la lettre '], ['deux fois', 'add'], [' sans comprendre.']],
];
const COMMENTS: CommentItem[] = [
  { id: 'c1', who: 'Lou Martin', when: 'il y a 2 h', text: 'Trop long ? @Anne Carson, ton avis.', quote: 'les grues se taisaient', active: true, replies: [{ who: 'Anne Carson', when: 'il y a 1 h', text: 'Je garderais.' }] },
  { id: 'c2', who: 'Anne Carson', when: 'hier', text: 'Vérifier la date du naufrage.', todo: true, replies: [] },
];
const PEOPLE = [
  { name: 'Lou Martin', color: 'presence-1' as const },
  { name: 'Anne Carson', color: 'presence-2' as const },
];

/** Versions of one conflict, a diff in containers of given widths, the phrase and the pickers, for the width and keyboard checks. */
export function PanelsGallery() {
  const [log, setLog] = useState('');
  const version = (who: string, text: string) => ({ who, when: 'hier, 18 h', content: text });
  return (
    <div>
      {[700, 800].map((width) => (
        <div key={`c${width}`} className="om-root" style={{ width }} data-conflict={width}>
          <ConflictCompare local={version('Anne', 'La nuit tombait.')} remote={version('Anne', 'La nuit était tombée.')} onMerge={() => {}} />
        </div>
      ))}
      {[500, 700].map((width) => (
        <div key={`p${width}`} className="om-root" style={{ width }} data-phrase={width}>
          <RecoveryPhrase words={WORDS} />
        </div>
      ))}
      <div className="om-root" style={{ width: 1000 }}>
        {[400, 600].map((width) => (
          <div key={width} style={{ width }} data-diff={width}>
            <DiffView blocks={BLOCKS} mode="side" left="v2" added={3} removed={1} />
          </div>
        ))}
        <ConflictStrategyPicker onChange={(value) => setLog(`conflict:${value}`)} />
        <EncryptionPicker onChange={(value) => setLog(`enc:${value}`)} />
        <output id="log">{log}</output>
        <CommentsPanel comments={COMMENTS} people={PEOPLE} />
        <VersionList versions={[{ id: 'v1', label: 'Premier jet', when: 'lundi', who: 'Anne', words: 1200, auto: true, current: true }]} defaultSelected="v1" />
        <DiffView blocks={BLOCKS} left="v2" added={3} removed={1} />
        <RevisionList changes={[{ id: 'r1', kind: 'insertion', text: 'deux fois', who: 'Lou', when: 'hier' }]} />
        <NotificationBell unread={120} />
        <NotificationItem kind="mention" project="Le port" when="hier" dateTime="2026-12-13" unread onOpen={() => {}}>
          Lou vous a mentionnée
        </NotificationItem>
        <PublicCommentCard name="Une lectrice" text={'Très beau passage.\nMerci !'} when="hier" />
        <DeviceRow name="Tablette" meta="Linux · Chromium" storage="12 Mo" state="syncing" />
      </div>
    </div>
  );
}
